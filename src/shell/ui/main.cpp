/*
 * Hands the command line to RunProgram and returns its exit code.
 */
#include "shell/ui/program.h"

int main(int argc, char** argv) {
    return qav::ui::RunProgram(argc, argv);
}
