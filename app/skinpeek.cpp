// The style preview program.
#include "SkinpeekProgram.h"

#ifdef LODESTAFF_PROGRAM_MAIN
int main(int argc, char** argv)
{
    return RunSkinpeek(argc, argv);
}
#endif
