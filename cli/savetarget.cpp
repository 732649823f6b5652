#include "savetarget.h"

#include "filenamecodec.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SaveTarget::SaveTarget(const QString &name) : m_path(name)
{
    if (FileNameCodec::isPlain(name))
        return;
    const QByteArray bytes = FileNameCodec::encode(name);
    const int slash = int(bytes.lastIndexOf('/'));
    // "a/b" gives "a", a bare "b" gives ".", and "/b" gives "/", since qMax keeps the one
    // character of the root folder.
    const QByteArray folder = slash < 0 ? QByteArray(".") : bytes.left(qMax(slash, 1));
    m_lastPart = bytes.mid(slash + 1);
    m_folder = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return; // Qt finds no such folder either.
    const QString folderPath = QStringLiteral("/proc/self/fd/%1").arg(m_folder);
    const QString lastPart = FileNameCodec::decode(m_lastPart);
    if (FileNameCodec::isPlain(lastPart)) {
        m_path = folderPath + QLatin1Char('/') + lastPart;
        return;
    }
    struct stat existing = {};
    if (::fstatat(m_folder, m_lastPart.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(existing.st_mode)) {
        // QFileInfo sees the folder, and QSaveFile refuses it.
        m_path = FileNameCodec::pathForQt(name);
        return;
    }
    const QByteArray standIn = QByteArrayLiteral(".vorlan2-cli-") +
                               QByteArray::number(QCoreApplication::applicationPid()) + '-' +
                               QByteArray::number(QRandomGenerator::global()->generate(), 16);
    // With no file there (ENOENT) QSaveFile creates the stand-in itself.
    if (::linkat(m_folder, m_lastPart.constData(), m_folder, standIn.constData(), 0) != 0 &&
        errno != ENOENT) {
        // Cannot stand in for it (no hard links here): the save fails
        // before anything is written, naming a file that is not there.
        m_path = folderPath + QLatin1Char('/') + QString::fromLatin1(standIn) +
                 QStringLiteral("/cannot-stand-in");
        return;
    }
    // Set only once the link was made or nothing was there to link, so that removeStandIn() leaves
    // alone a file that already had this name.
    m_standIn = standIn;
    m_path = folderPath + QLatin1Char('/') + QString::fromLatin1(m_standIn);
}

SaveTarget::~SaveTarget()
{
    // Before the close: unlinkat() needs the folder's descriptor.
    removeStandIn();
    if (m_folder >= 0)
        ::close(m_folder);
}

bool SaveTarget::finish(QString *error)
{
    if (m_standIn.isEmpty())
        return true;
    if (::renameat(m_folder, m_standIn.constData(), m_folder, m_lastPart.constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        // The error text is taken first, as unlinkat() may change errno.
        removeStandIn();
        return false;
    }
    m_standIn.clear();
    return true;
}

void SaveTarget::removeStandIn()
{
    if (m_standIn.isEmpty())
        return;
    ::unlinkat(m_folder, m_standIn.constData(), 0);
    m_standIn.clear();
}
