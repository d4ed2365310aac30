// scene/pools.cpp: the scene pools and the ring texture's storage.
#include "scene/scene.h"

Scene scene;
RingTexture ringTexture;
