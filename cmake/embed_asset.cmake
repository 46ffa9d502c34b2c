# Turns one binary asset into a C++ source file holding it as a byte array, so the
# executable carries its assets and reads no file at run time.
# Called as: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -DHEADER=... -P embed_asset.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${SYMBOL}'s asset file by embed_asset.cmake; do not edit.\n#include \"${HEADER}\"\n\nextern const std::array<std::uint8_t, ${size}> ${SYMBOL} = {\n${bytes}\n};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
