#!/usr/bin/env bash
# What the browser page weighs and what each part of its WebAssembly costs. Reads a built
# page (scripts/build-web.sh): every file of web/ with gzip -9, the sections of the program
# (wasm-objdump), and the code by the library or part of velox its functions come from (the
# function names Emscripten's link wrote beside it, velox-program.js.symbols). The code is
# sorted by name only: a function that LTO inlined counts where it was inlined.
# Usage: bench/web_size.sh [WEB_DIR] [WEB_BUILD_DIR]
set -euo pipefail
web_dir=${1:-web}
build_dir=${2:-build-web}/velox
linked="$build_dir/velox-program.wasm"
symbols="$build_dir/velox-program.js.symbols"

gz() { gzip -9 -n -c "$1" | wc -c; }

echo "== the page, every file (bytes / with gzip -9)"
total=0
total_gz=0
for file in "$web_dir"/*; do
  size=$(stat -c %s "$file")
  packed=$(gz "$file")
  total=$((total + size))
  total_gz=$((total_gz + packed))
  printf '%-28s %9d %9d\n' "$(basename "$file")" "$size" "$packed"
done
printf '%-28s %9d %9d\n' "all" "$total" "$total_gz"

echo
echo "== velox-program.wasm: as Emscripten's link left it, and after the last wasm-opt"
printf '%-28s %9d %9d\n' "linked" "$(stat -c %s "$linked")" "$(gz "$linked")"
printf '%-28s %9d %9d\n' "web/velox-program.wasm" "$(stat -c %s "$web_dir/velox-program.wasm")" \
  "$(gz "$web_dir/velox-program.wasm")"

echo
echo "== sections of web/velox-program.wasm (bytes)"
wasm-objdump -h "$web_dir/velox-program.wasm" |
  perl -ne 'printf "%-12s %9d\n", $1, hex($2) if /^\s*(\w+) start=.*\(size=0x([0-9a-f]+)\)/'

echo
echo "== code of the linked program by part (function bodies, bytes; share of the code)"
# Function index -> body size, from the code section; index -> name from the symbol map
# (names with their punctuation escaped as \XX); each name to the part it belongs to.
wasm-objdump -x -j Code "$linked" |
  sed -n 's/^ - func\[\([0-9]*\)\] size=\([0-9]*\).*/\1 \2/p' >"$build_dir/function-sizes.txt"
perl -e '
  open(my $sizes, "<", $ARGV[0]) or die;
  my %size = map { split } <$sizes>;
  open(my $symbols, "<", $ARGV[1]) or die;
  my (%bytes, %count, $total);
  while (<$symbols>) {
    chomp;
    my ($index, $name) = split /:/, $_, 2;
    next unless exists $size{$index};
    $name =~ s/\\([0-9a-f]{2})/chr(hex($1))/ge;
    my $part =
        $name =~ /OpenMPT::|openmpt::|mpt::|^openmpt_/ ? "libopenmpt"
      : $name =~ /soxr|^lsx_|^_soxr|^cr_|^rdft|^fft0|^ccrw2/ ? "libsoxr"
      : $name =~ /^pc::|[ (<,]pc::/ ? "velox: the emulated PC"
      : $name =~ /^host::|[ (<,]host::/ ? "velox: the browser host"
      : $name =~ /^velox_|^main$|\(anonymous namespace\)::Page/ ? "velox: the page calls"
      : $name =~ /std::|^__cxa|^__cxxabiv1|__gxx|^operator new|^operator delete|^_Unwind|^__dynamic_cast/ ? "C++ library, exceptions"
      : $name =~ /^asyncify_|^emscripten_|^_emscripten|^stack|^__wasm|^dynCall|^legalstub|^invoke_|^__em_js|^_emval/ ? "Emscripten runtime, Asyncify"
      : $name =~ /^[a-z_][a-z0-9_]*(\.\d+)?$/ ? "C library"
      : "velox: the intro";
    $bytes{$part} += $size{$index};
    $count{$part}++;
    $total += $size{$index};
  }
  for my $part (sort { $bytes{$b} <=> $bytes{$a} } keys %bytes) {
    printf "%-32s %9d %5.1f %% (%d functions)\n", $part, $bytes{$part}, 100 * $bytes{$part} / $total, $count{$part};
  }
  printf "%-32s %9d\n", "all code", $total;
' "$build_dir/function-sizes.txt" "$symbols"
