// scene/ring_texture.cpp: BuildRingTexture, the 1024 x 1024 ring texture every face shows.
// Generated once at start-up; read-only afterwards.
#include <cmath>
#include <cstdlib>

#include "core/memory.h"
#include "scene/scene.h"

void BuildRingTexture()
{
    std::free(ringTexture.texels);
    ringTexture.texels = static_cast<std::uint32_t*>(
        AllocateOrStop(ArrayBytes(ringTextureSize * ringTextureSize, sizeof(std::uint32_t)), "the ring texture"));

    for (int j = 0; j < ringTextureSize; j++) {
        for (int k = 0; k < ringTextureSize; k++) {
            // 1/512 is exact, so a and b are exact.
            float a = static_cast<float>(j - 512) * 0.001953125f;
            float b = static_cast<float>(k - 512) * 0.001953125f;
            float r = 100.0f * std::sqrt(a * a + b * b);
            float s = 100.0f * std::sin(r * 0.5f);
            if (s < 0)
                s = 0;
            std::uint32_t texel;
            if (s == 0 && r < 50.0f) {
                texel = 0;  // a hole: the face behind shows through
            } else {
                float value = r + s;
                if (value > 255.0f)
                    value = 255.0f;
                if (value < 0)
                    value = 0;
                std::uint32_t level = static_cast<std::uint32_t>(value);  // truncates: 71.98 is 71
                texel = 0x01000000u + level * 256u + level;
            }
            ringTexture.texels[j * ringTextureSize + k] = texel;
        }
    }
    ringTexture.generation++;
}
