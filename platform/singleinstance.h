#pragma once
// One running copy of a program per workstation. The first start holds a lock file in the
// fixed folder and listens on a local socket; a later start finds the lock taken, asks the
// first to show itself and ends.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace bv {

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `key` names the program (e.g. "rovevuzu"); the lock lives in `folder`
    // (the fixed folder when empty).
    explicit SingleInstance(const QString &key, const QString &folder = {},
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first one: it now holds the lock and listens.
    bool tryStart();
    bool isFirst() const { return m_first; }

    // From a later start: asks the running copy to show itself. True when the request was
    // delivered (false when no running copy answers in time).
    bool askToShow(int timeoutMs = 3000) const;

    QString lockFilePath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked this copy to show itself.
    void showRequested();

private:
    void onNewConnection();

    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_first = false;
};

} // namespace bv
