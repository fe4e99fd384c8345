// A stand-in org.freedesktop.FileManager1 for the reveal tests. Every
// ShowItems call is appended to the log file (--log FILE) as one line:
// "ShowItems <uri> <uri>... startup=<id>". --refuse answers with an error,
// --silent never answers, --once ends after the first call.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QFile>
#include <QStringList>
#include <QTimer>

class FileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QString log;
    bool refuse = false;
    bool silent = false;
    bool once = false;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        QFile file(log);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(("ShowItems " + uris.join(QLatin1Char(' ')) + " startup=" + startupId + "\n").toUtf8());
        file.close();
        if (silent)
            setDelayedReply(true);  // and never reply
        else if (refuse)
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
        if (once) QTimer::singleShot(200, qApp, &QCoreApplication::quit);
    }
    void ShowFolders(const QStringList&, const QString&) {}
    void ShowItemProperties(const QStringList&, const QString&) {}
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FileManager manager;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--log") && i + 1 < arguments.size())
            manager.log = arguments[++i];
        else if (arguments[i] == QLatin1String("--refuse"))
            manager.refuse = true;
        else if (arguments[i] == QLatin1String("--silent"))
            manager.silent = true;
        else if (arguments[i] == QLatin1String("--once"))
            manager.once = true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots))
        return 2;
    if (!bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) return 3;
    return app.exec();
}

#include "FakeFileManager.moc"
