# The package holds the licence, the readme and each tested executable beside its own font files.
(cd "$ROOT" && bash scripts/package-windows.sh >/dev/null) || fail "scripts/package-windows.sh failed"
package_holds_the_tested_files() {
  local zip=$ROOT/dist/ombrel-windows.zip listing
  listing=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
  [[ $listing == "LICENSE.txt README.txt x64/ x64/Ombrel.exe x64/text1.bmp x64/text1.txt x86/ x86/Ombrel.exe x86/text1.bmp x86/text1.txt " ]] &&
    unzip -p "$zip" x64/Ombrel.exe | cmp -s - "${buildDir[x64]}/Ombrel.exe" &&
    unzip -p "$zip" x86/Ombrel.exe | cmp -s - "${buildDir[x86]}/Ombrel.exe" &&
    unzip -p "$zip" x64/text1.bmp | cmp -s - "$ROOT/assets/text1.bmp" &&
    unzip -p "$zip" x86/text1.txt | cmp -s - "$ROOT/assets/text1.txt"
}
check "dist/ombrel-windows.zip holds the licence, the readme and each tested executable beside the font files" \
  package_holds_the_tested_files
