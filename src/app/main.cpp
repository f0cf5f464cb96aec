// meshreel: plays a sequence of OFF surface files as a movie.
#include "app/app.h"

int main(int argc, char** argv)
{
    return runViewer(argc, argv);
}
