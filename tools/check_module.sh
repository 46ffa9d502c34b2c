#!/usr/bin/env bash
# check_module.sh FILE
#
# Checks that FILE is the intro's module: both openmpt123 and xmp must load it and report a
# ProTracker "M.K." module titled "VELOX 94" with 4 channels, 3 orders, 6 patterns and 5 samples
# holding data. Both tools exit 0 even for a broken file, so their printed fields are compared.
# Neither of them reports a file that is shorter than its header claims, so the header is read
# here as well: the file must hold every byte the header describes (the player refuses a short
# file), and exactly one of the five samples must loop.
set -euo pipefail

if [[ $# -ne 1 || ! -f "$1" ]]; then
    echo "usage: check_module.sh FILE" >&2
    exit 2
fi
file=$1
for tool in openmpt123 xmp od; do
    command -v "$tool" >/dev/null || { echo "check_module: $tool not found" >&2; exit 2; }
done
expected_bytes=56673
failures=0

expect() {  # expect WHAT ACTUAL WANTED
    if [[ "$2" == "$3" ]]; then
        printf '  ok    %-28s %s\n' "$1" "$2"
    else
        printf '  FAIL  %-28s got "%s", want "%s"\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

# field TEXT LABEL: the value after "LABEL<dots or spaces>:" in TEXT, trimmed.
field() {
    printf '%s\n' "$1" | sed -n -E "s/^$2[. ]*: *(.*[^ ])? *$/\1/p" | head -n 1
}

echo "openmpt123:"
openmpt=$(openmpt123 --info --no-progress "$file" 2>&1) || true
expect "type" "$(field "$openmpt" 'Type')" "mod (ProTracker MOD (M.K.))"
expect "title" "$(field "$openmpt" 'Title')" "VELOX 94"
expect "channels" "$(field "$openmpt" 'Channels')" "4"
expect "orders" "$(field "$openmpt" 'Orders')" "3"
expect "patterns" "$(field "$openmpt" 'Patterns')" "6"
expect "sample slots" "$(field "$openmpt" 'Samples')" "31"
# openmpt123 lists the sample names in place of the (absent) song message.
names=$(openmpt123 --info --message --no-progress "$file" 2>&1 | sed -n -E 's/^(Message\.*|  +): ?(.*[^ ])$/\2/p' || true)
expect "named samples" "$(printf '%s' "$names" | grep -c . || true)" "5"

echo "xmp:"
xmp_out=$(xmp --load-only -v "$file" 2>&1) || true
expect "type" "$(field "$xmp_out" 'Module type')" "Protracker M.K."
expect "title" "$(field "$xmp_out" 'Module name')" "VELOX 94"
expect "channels" "$(field "$xmp_out" 'Channels' | cut -d' ' -f1)" "4"
expect "orders" "$(field "$xmp_out" 'Module length')" "3 patterns"
expect "patterns" "$(field "$xmp_out" 'Patterns')" "6"
# xmp's instrument table gives each instrument's number of samples in the column before "[".
with_data=$(printf '%s\n' "$xmp_out" |
    sed -n -E 's/^([0-9a-f]{2}) .* [0-9a-f]{2} [0-9a-f]{4} [-A-Z]{3} ([0-9a-f]{2}) \[.*/\1 \2/p' |
    awk '$2 != "00" { n++ } END { print n + 0 }')
expect "samples with data" "$with_data" "5"

echo "header:"
byte_at() { od -An -tu1 -j "$1" -N1 "$file" | tr -d ' '; }
word_at() { echo $(($(byte_at "$1") * 256 + $(byte_at $(($1 + 1))))); }
size=$(wc -c <"$file")
expect "file size" "$size" "$expected_bytes"
expect "signature" "$(dd if="$file" bs=1 skip=1080 count=4 2>/dev/null)" "M.K."
patterns=0
for ((i = 0; i < 128; i++)); do
    p=$(byte_at $((952 + i)))
    ((p + 1 > patterns)) && patterns=$((p + 1))
done
described=$((1084 + patterns * 1024))
filled=0
looped=0
for ((slot = 0; slot < 31; slot++)); do
    at=$((20 + slot * 30))
    words=$(word_at $((at + 22)))
    repeat_words=$(word_at $((at + 28)))
    described=$((described + words * 2))
    ((words > 0)) && filled=$((filled + 1))
    ((words > 0 && repeat_words > 1)) && looped=$((looped + 1))
done
expect "samples with data" "$filled" "5"
expect "looped samples" "$looped" "1"
expect "file holds what header says" "$((size >= described))" "1"

if ((failures > 0)); then
    echo "check_module: $failures check(s) failed for $file"
    exit 1
fi
echo "check_module: $file is a valid M.K. module of the expected structure"
