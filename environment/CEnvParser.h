// The board database parser: reads QuarnEnv.ini once, picks the section that
// describes the running board (its model section, else the first generic
// section that fits, else the default) into one board record, and keeps the
// CPU core voltage list. CEnvParserW is the parser of the UTF-16 library: a
// UTF-16 file, no CPU list, no controllable flags, whole-line headers.
#pragma once

#include "environment/EnvironmentData.h"
#include "environment/QuarnEnvApi.h"

#include <cstdint>

namespace envdb {
template <class C> class LineTable;
}

class QUARN_ENV_API CEnvParser {
public:
    CEnvParser();
    virtual ~CEnvParser();
    CEnvParser(const CEnvParser&) = delete;
    CEnvParser& operator=(const CEnvParser&) = delete;

    // Reads and parses the database at path. 0 only when the file cannot be
    // opened; 1 otherwise, also when reading or parsing failed (the problem
    // is shown in a message box).
    int Start(const char* path);
    // Start on a text already in memory (the file's bytes).
    int StartText(const char* text, uint32_t length);
    // The record; null before Start.
    _ENVIRONMENTDATA_* ReadEnvData();
    // Core voltage the database lists for the running CPU, or -1.0.
    double GetCpuD4VoltageByIni();

    // Where the board model name and the CPU brand text come from; each fills
    // a buffer of the given size with a NUL-terminated text and returns 1.
    // nullptr restores the built-in source.
    typedef int (*TextSource)(char* buffer, int size);
    static void SetModelNameSource(TextSource source);
    static void SetCpuBrandSource(TextSource source);
    // Where the board's Super I/O chip id comes from (the chip keys and the
    // '*' checks); nullptr restores detection on the board.
    typedef uint32_t (*ChipIdSource)();
    static void SetChipIdSource(ChipIdSource source);

    _ENVIRONMENTDATA_* EnvData;
    uint32_t CpuItemCount;
    _CPUVOLTAGEITEM_* CpuItems[kEnvCpuItemMax];

protected:
    // mode 0: the line contains header (case-sensitive); 1: the line equals
    // header (case-insensitive). 1 when the section is accepted.
    int Parse(const char* text, uint32_t length, const char* header, int mode);
    int ParseCpu(const char* text, uint32_t length);
    // Copies one line (at most 255 characters) into a zero-filled buffer of
    // 256 and returns the position after its CR LF; a longer line is shown
    // as over the limit.
    uint32_t GetLine(const char* text, uint32_t start, uint32_t length, char* buffer);
    int32_t TranslateEnvItem(_ENVIRONMENTDATA_* record, const char* line);
    int SaveTranslated(_ENVIRONMENTDATA_* record, int32_t code);

private:
    void Reset();
    // Appends the items of the CPU voltage section of a split text.
    void ReadCpuSection(const envdb::LineTable<char>& lines);
};

class QUARN_ENV_API CEnvParserW {
public:
    CEnvParserW();
    virtual ~CEnvParserW();
    CEnvParserW(const CEnvParserW&) = delete;
    CEnvParserW& operator=(const CEnvParserW&) = delete;

    // As CEnvParser::Start; the file holds 16-bit little-endian characters.
    int Start(const char16_t* path);
    // length counts characters.
    int StartText(const char16_t* text, uint32_t length);
    _ENVIRONMENTDATAW_* ReadEnvData();

    _ENVIRONMENTDATAW_* EnvData;

protected:
    // Every header, the model's included, must equal the line (case-insensitive).
    int Parse(const char16_t* text, uint32_t length, const char16_t* header);
    uint32_t GetLine(const char16_t* text, uint32_t start, uint32_t length, char16_t* buffer);
    int32_t TranslateEnvItem(_ENVIRONMENTDATAW_* record, const char16_t* line);
    int SaveTranslated(_ENVIRONMENTDATAW_* record, int32_t code);

private:
    void Reset();
};
