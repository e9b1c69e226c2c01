# Writes a C++ source that holds every board profile as a built-in board.
# Called as: cmake -DOUT=<file> -DBOARDS=<dir> -P embed_boards.cmake
file(GLOB profiles "${BOARDS}/*.board")
list(SORT profiles)
set(body "")
set(table "")
set(i 0)
foreach(p IN LISTS profiles)
    get_filename_component(name "${p}" NAME_WE)
    file(READ "${p}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    string(APPEND body "static const char kBoard${i}[] = {${hex}0x00};\n")
    string(APPEND table "    {\"${name}\", kBoard${i}},\n")
    math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from sim/boards/*.board; do not edit.\n#include \"sim/BoardProfile.h\"\n\nnamespace sim {\n\n${body}
const std::vector<BuiltinBoard>& BuiltinBoards() {
    static const std::vector<BuiltinBoard> boards = {\n${table}    };
    return boards;
}

} // namespace sim
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
