// Entry point for fuzzing the board database reader: parses arbitrary bytes
// as an 8-bit database and as a UTF-16 one, with message boxes silenced.
#pragma once

#include <cstddef>
#include <cstdint>

// Always returns 0 (the libFuzzer convention).
int EnvParserFuzzOne(const uint8_t* data, size_t size);
