#pragma once

#include <QString>

// Where QSaveFile writes a file the command line names. A plain name is its
// own path. A name that holds bytes that are not UTF-8 (FileNameCodec) cannot
// reach Qt: its folder is given to Qt by a descriptor under /proc/self/fd,
// and when its last part is not UTF-8 either, the file is saved under a
// stand-in name in that folder and moved over the real name once committed
// (rename, as atomic as QSaveFile's own). The stand-in starts as a hard link
// to the file already there, so that QSaveFile keeps its permissions and
// refuses what it would refuse under the real name.
class SaveTarget
{
public:
    explicit SaveTarget(const QString &name);
    ~SaveTarget();
    SaveTarget(const SaveTarget &) = delete;
    SaveTarget &operator=(const SaveTarget &) = delete;

    // What QSaveFile and QFileInfo are given.
    QString path() const { return m_path; }
    // After QSaveFile::commit(): the saved file takes the real name. False
    // with the reason in *error.
    bool finish(QString *error);

private:
    void removeStandIn();

    QString m_path;
    int m_folder = -1;
    QByteArray m_standIn;
    QByteArray m_lastPart;
};
