// Upgrades the file its one argument names and exits with the outcome's number: the tests run it
// as a child process under a memory ceiling.
#include "upgrade.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 100;
    return static_cast<int>(fileupgrade::upgrade_file(argv[1]));
}
