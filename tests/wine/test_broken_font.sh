# Build $2 at size $1 without font files, with an empty text1.txt and with a truncated
# text1.bmp: the program still runs, draws no figure and quits with 0.
use_size "$1"
arch=$2
mkdir -p "$WORK/no-font" "$WORK/empty-txt" "$WORK/short-bmp"
: >"$WORK/empty-txt/text1.txt"
cp "$ROOT/assets/text1.bmp" "$WORK/empty-txt/"
cp "$ROOT/assets/text1.txt" "$WORK/short-bmp/"
head -c 1000 "$ROOT/assets/text1.bmp" >"$WORK/short-bmp/text1.bmp"
declare -A what=([no-font]="without font files" [empty-txt]="with an empty text1.txt"
  [short-bmp]="with a truncated text1.bmp")
for case in no-font empty-txt short-bmp; do
  start_and_check_first "$arch" "$WORK/$case" "$arch-$size-$case" whole || continue
  quit_program "$arch $size ${what[$case]}"
done
