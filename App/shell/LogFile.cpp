#include "App/shell/LogFile.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/XdgFolders.h"

std::string LogFileName(const std::tm& local)
{
    char when[64];
    // %G is the year of the ISO 8601 week that holds the day.
    if (std::strftime(when, sizeof when, "%G-%m-%d %H:%M:%S", &local) == 0)
        return "Velmor-.log";
    return std::string("Velmor-") + when + ".log";
}

bool RedirectOutputToLog(const std::string& folder, const std::string& name)
{
    if (folder.empty() || !platform::makeFolders(folder))
        return false;
    const std::string path = folder + "/" + name;
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    // The descriptors are replaced under the streams, which then write on into the file; a
    // failed reopen can thus never leave a stream closed.
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
    // Each line reaches the file when written, also when the process ends abnormally.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return true;
}
