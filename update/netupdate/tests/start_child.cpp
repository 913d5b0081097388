// Starts the installer file its one argument names as the updater does and waits for it: the tests
// kill this process to see that the installer, and what it started, ends with it.
#include "installer.h"

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 100;
    const int file = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const netupdate::SealedCopy copy = netupdate::seal_copy(file, 1 << 20);
    const pid_t installer = copy.fd >= 0 ? netupdate::start_sealed(copy.fd) : -1;
    if (installer < 0)
        return 101;
    return netupdate::wait_installer(installer, nullptr) == netupdate::InstallEnd::Succeeded ? 0 : 1;
}
