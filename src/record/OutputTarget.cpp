#include "record/OutputTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace mirtos {

namespace {

namespace fs = std::filesystem;

// More links than this in a row is a loop (the system's own limit is 40).
constexpr int kMaxLinks = 40;

fs::path toPath(const QString &s)
{
    return fs::path(QFile::encodeName(s).toStdString());
}

QString fromPath(const fs::path &p)
{
    return QFile::decodeName(QByteArray::fromStdString(p.string()));
}

} // namespace

OutputTarget outputTarget(const QString &path, bool folder)
{
    OutputTarget out;
    fs::path p = toPath(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    std::error_code ec;
    for (int links = 0; fs::is_symlink(fs::symlink_status(p, ec)); ++links) {
        if (links == kMaxLinks) {
            out.error = QStringLiteral("シンボリックリンクが循環しています");
            return out;
        }
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            out.error = QStringLiteral("シンボリックリンクを読めません");
            return out;
        }
        p = (target.is_absolute() ? target : p.parent_path() / target).lexically_normal();
    }
    out.path = fromPath(p);
    const fs::file_status status = fs::status(p, ec);
    if (!fs::exists(status) || fs::is_regular_file(status) || fs::is_directory(status))
        return out;
    out.error = folder ? QStringLiteral("同じ名前のファイルがあります")
                       : QStringLiteral("通常のファイルではありません（名前付きパイプや装置には録画できません）");
    return out;
}

} // namespace mirtos
