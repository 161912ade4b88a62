#include "apps/znm-host/Password.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace znmhost {

namespace {

// Echo off on the terminal for the life of the object.
class NoEcho
{
public:
    explicit NoEcho(int fd) : m_fd(fd)
    {
        m_active = tcgetattr(fd, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            quiet.c_lflag |= ECHONL;
            tcsetattr(fd, TCSAFLUSH, &quiet);
        }
    }
    ~NoEcho()
    {
        if (m_active)
            tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }
    NoEcho(const NoEcho &) = delete;
    NoEcho &operator=(const NoEcho &) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

QString AskOnTerminal(const QString &prompt)
{
    FILE *tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return QString();
    std::fputs(prompt.toLocal8Bit().constData(), tty);
    std::fflush(tty);
    std::string line;
    {
        const NoEcho quiet(fileno(tty));
        for (int c; (c = std::fgetc(tty)) != EOF && c != '\n';)
            line.push_back(char(c));
    }
    std::fclose(tty);
    const QString answer = QString::fromLocal8Bit(line);
    // The copy in the buffer goes before the buffer is given back.
    std::fill(line.begin(), line.end(), '\0');
    return answer;
}

constexpr char kVariable[] = "ZNM_DB_PASSWORD";

// Takes the variable out of the environment: unset, so that modules and
// child processes do not inherit it, and its text wiped where it lay, which
// for a variable the program started with is the block the kernel shows as
// /proc/<pid>/environ (unsetenv only drops the pointer to it).
void RemoveFromEnvironment()
{
    const std::size_t nameLength = sizeof kVariable - 1;
    char *entry = nullptr;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, kVariable, nameLength) == 0 && (*e)[nameLength] == '=')
            entry = *e;
    ::unsetenv(kVariable);
    // The C library keeps the strings of unset variables; nothing frees this.
    if (entry)
        std::memset(entry, 0, std::strlen(entry));
}

} // namespace

QString ReadPassword(const QString &driver, const QString &prompt, bool mayAsk)
{
    if (qEnvironmentVariableIsSet(kVariable)) {
        const QString password = qEnvironmentVariable(kVariable);
        RemoveFromEnvironment();
        return password;
    }
    if (mayAsk && driver == QLatin1String("PG") && isatty(STDIN_FILENO))
        return AskOnTerminal(prompt);
    return QString();
}

} // namespace znmhost
