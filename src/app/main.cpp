// meshreel: plays a sequence of OFF surface files as a movie.
#include "app/app.h"

#include "core/fatal.h"

#include <new>

int main(int argc, char** argv)
{
    // the last net: the known large allocations stop with what they were for
    try {
        return runViewer(argc, argv);
    } catch (const std::bad_alloc&) {
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel error: not enough memory\n");
    }
}
