#include "apps/znm-host/Password.h"

#include <algorithm>
#include <cstdio>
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

} // namespace

QString ReadPassword(const QString &driver, const QString &prompt)
{
    if (qEnvironmentVariableIsSet("ZNM_DB_PASSWORD"))
        return qEnvironmentVariable("ZNM_DB_PASSWORD");
    if (driver == QLatin1String("PG") && isatty(STDIN_FILENO))
        return AskOnTerminal(prompt);
    return QString();
}

} // namespace znmhost
