/*
 * Program entry: passes the arguments to Main and returns its exit code.
 */
#include "cli/cli.h"

int main(int argc, char** argv) { return chromaline::cli::Main(argc, argv); }
