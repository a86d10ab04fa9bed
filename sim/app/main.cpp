/*
 * Passes the arguments on unchanged and exits with main_command's result.
 */
#include "sim/app/cli.h"

int main(int argc, char** argv) {
    return vek2sim::main_command(argc, argv);
}
