// Native build: the flat library is linked into the program, so binding a
// function by name is a look-up in the table of its linked functions.
#include "app/board/FlatBinding.h"

#include "flat/QuarnA.h"

#include <cstring>

namespace zaza {
namespace quarn {

namespace {

struct Linked {
    const char* name;
    FlatProc proc;
};

const Linked kLinked[] = {
#define ZAZA_FLAT_LINKED(name) {#name, reinterpret_cast<FlatProc>(&::name)},
    ZAZA_FLAT_FUNCTIONS(ZAZA_FLAT_LINKED)
#undef ZAZA_FLAT_LINKED
};

class CLinkedResolver : public IFlatResolver {
public:
    FlatProc Resolve(const char* name, std::string& why) override {
        for (const Linked& l : kLinked)
            if (std::strcmp(l.name, name) == 0) return l.proc;
        why = "no such function in the linked library";
        return nullptr;
    }
};

} // namespace

IFlatResolver& PlatformResolver() {
    static CLinkedResolver resolver;
    return resolver;
}

} // namespace quarn
} // namespace zaza
