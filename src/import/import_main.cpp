// meshreel-import: surface files of other programs into meshreel frames.
#include "import/import.h"

#include "core/fatal.h"

#include <new>

int main(int argc, char** argv)
{
    // the last net: a file too large for the memory is refused on its own, and the rest is small
    try {
        return runImport(argc, argv);
    } catch (const std::bad_alloc&) {
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: not enough memory\n");
    }
}
