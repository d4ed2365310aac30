# Each executable imports only USER32, GDI32, KERNEL32 and msvcrt, is a Windows GUI program
# of its own width, and carries the DPI-awareness manifest.
declare -A triple=([x64]=x86_64-w64-mingw32 [x86]=i686-w64-mingw32)
declare -A peMagic=([x64]="PE32+" [x86]="PE32")
imports_are_system_only() {
  local dlls
  dlls=$(awk '/DLL Name:/ {print $3}' "$1" | LC_ALL=C sort | tr '\n' ' ')
  [[ $dlls == "GDI32.dll KERNEL32.dll USER32.dll msvcrt.dll " ]]
}
for arch in x64 x86; do
  exe=${buildDir[$arch]}/Ombrel.exe
  dump=$WORK/objdump-$arch.txt
  "${triple[$arch]}-objdump" -p "$exe" >"$dump"
  grep 'DLL Name' "$dump" | sed "s/^/$arch: /"
  check "$arch imports only USER32, GDI32, KERNEL32 and msvcrt" imports_are_system_only "$dump"
  check "$arch is a Windows GUI program" grep -q "Subsystem.*(Windows GUI)" "$dump"
  check "$arch magic is ${peMagic[$arch]}" grep -qF "(${peMagic[$arch]})" "$dump"
  check "$arch carries the DPI-awareness manifest" grep -q "PerMonitorV2" "$exe"
done
