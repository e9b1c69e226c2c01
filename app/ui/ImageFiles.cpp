#include "app/ui/ImageFiles.h"

#include <algorithm>
#include <map>

namespace zaza {

namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Variable-length codes packed from the lowest bit, as GIF's LZW wants them.
class CBitWriter {
public:
    void Put(uint32_t code, int bits) {
        acc_ |= code << used_;
        used_ += bits;
        while (used_ >= 8) {
            bytes.push_back(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    void Flush() {
        if (used_ > 0) bytes.push_back(static_cast<uint8_t>(acc_));
        acc_ = 0;
        used_ = 0;
    }
    std::vector<uint8_t> bytes;

private:
    uint32_t acc_ = 0;
    int used_ = 0;
};

std::vector<uint8_t> Lzw(const std::vector<uint8_t>& indexes, int minCodeSize) {
    const uint32_t clear = 1u << minCodeSize, end = clear + 1;
    CBitWriter out;
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
    uint32_t next = end + 1;
    int bits = minCodeSize + 1;
    out.Put(clear, bits);
    if (indexes.empty()) {
        out.Put(end, bits);
        out.Flush();
        return out.bytes;
    }
    uint32_t prefix = indexes[0];
    for (size_t i = 1; i < indexes.size(); ++i) {
        const uint8_t k = indexes[i];
        auto it = table.find({prefix, k});
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        out.Put(prefix, bits);
        if (next < 4096) {
            table[{prefix, k}] = next++;
            // The decoder widens its codes one code later than the encoder
            // adds the entry that needs it.
            if (next > (1u << bits) && bits < 12) ++bits;
        } else {
            out.Put(clear, bits);
            table.clear();
            next = end + 1;
            bits = minCodeSize + 1;
        }
        prefix = k;
    }
    out.Put(prefix, bits);
    out.Put(end, bits);
    out.Flush();
    return out.bytes;
}

} // namespace

std::vector<uint8_t> BmpFile(const ISurface& p) {
    const int w = p.Width(), h = p.Height();
    const uint32_t stride = static_cast<uint32_t>((w * 3 + 3) & ~3);
    const uint32_t size = 54 + stride * static_cast<uint32_t>(h);
    std::vector<uint8_t> b;
    b.reserve(size);
    b.push_back('B');
    b.push_back('M');
    Put32(b, size);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0); // no compression
    Put32(b, stride * static_cast<uint32_t>(h));
    Put32(b, 2835); // 72 dpi
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const Pixel c = p.Get(x, y); // 0xBBGGRR; the file wants B, G, R
            b.push_back(static_cast<uint8_t>(c >> 16));
            b.push_back(static_cast<uint8_t>(c >> 8));
            b.push_back(static_cast<uint8_t>(c));
        }
        for (uint32_t pad = static_cast<uint32_t>(w) * 3; pad < stride; ++pad)
            b.push_back(0);
    }
    return b;
}

std::vector<uint8_t> GifFile(const std::vector<const ISurface*>& frames, int delay) {
    if (frames.empty()) return {};
    const int w = frames[0]->Width(), h = frames[0]->Height();
    std::map<Pixel, uint8_t> palette;
    std::vector<Pixel> colours;
    for (const ISurface* f : frames) {
        if (f->Width() != w || f->Height() != h) return {};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Pixel c = f->Get(x, y);
                if (palette.count(c)) continue;
                if (colours.size() == 256) return {};
                palette[c] = static_cast<uint8_t>(colours.size());
                colours.push_back(c);
            }
    }
    int depth = 1; // colour table of 2^depth entries
    while ((1u << depth) < colours.size())
        ++depth;
    colours.resize(1u << depth, 0);

    std::vector<uint8_t> b{'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, static_cast<uint32_t>(w));
    Put16(b, static_cast<uint32_t>(h));
    b.push_back(static_cast<uint8_t>(0x80 | (depth - 1) << 4 | (depth - 1)));
    b.push_back(0); // background colour index
    b.push_back(0); // square pixels
    for (Pixel c : colours) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c >> 16));
    }
    // Loop for ever.
    const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                            'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    b.insert(b.end(), loop, loop + sizeof loop);
    const int minCode = std::max(depth, 2);
    for (const ISurface* f : frames) {
        b.insert(b.end(), {0x21, 0xF9, 0x04, 0x00});
        Put16(b, static_cast<uint32_t>(std::max(delay, 0)));
        b.insert(b.end(), {0x00, 0x00});
        b.push_back(0x2C);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, static_cast<uint32_t>(w));
        Put16(b, static_cast<uint32_t>(h));
        b.push_back(0); // no local colour table, not interlaced
        std::vector<uint8_t> indexes;
        indexes.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                indexes.push_back(palette[f->Get(x, y)]);
        b.push_back(static_cast<uint8_t>(minCode));
        const std::vector<uint8_t> data = Lzw(indexes, minCode);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            b.push_back(static_cast<uint8_t>(n));
            b.insert(b.end(), data.begin() + static_cast<long>(at),
                     data.begin() + static_cast<long>(at + n));
        }
        b.push_back(0);
    }
    b.push_back(0x3B);
    return b;
}

} // namespace zaza
