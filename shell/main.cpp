#include "shell/startup.h"

int main(int argc, char *argv[]) { return brivale_main(argc, argv); }
