// meshreel-import: surface files of other programs into meshreel frames.
#include "import/import.h"

int main(int argc, char** argv)
{
    return runImport(argc, argv);
}
