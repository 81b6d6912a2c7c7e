#include "base/SystemErrors.h"

#include <QDir>

#include <cerrno>

namespace mirtos {

namespace {

// The codes a write or an open gives most, each with its reason.
struct KnownCode {
    int code;
    const char16_t *reason;
};

constexpr KnownCode kKnown[] = {
    {ENOENT, u"フォルダがありません"},
    {ENOTDIR, u"途中の名前がフォルダではありません"},
    {EACCES, u"書き込む権限がありません"},
    {EPERM, u"この操作は許されていません"},
    {EROFS, u"読み取り専用の場所です"},
    {ENOSPC, u"ディスクに空きがありません"},
#ifdef EDQUOT
    {EDQUOT, u"ディスクの使用量の上限を超えました"},
#endif
    {EFBIG, u"ファイルが大きすぎます"},
    {EISDIR, u"同じ名前のフォルダがあります"},
    {EEXIST, u"同じ名前のものがあります"},
    {ENAMETOOLONG, u"名前が長すぎます"},
    {EMFILE, u"開いているファイルが多すぎます"},
    {ENFILE, u"開いているファイルが多すぎます"},
    {EIO, u"ディスクの読み書きに失敗しました"},
    {EBUSY, u"ほかのプログラムが使っています"},
    {ETXTBSY, u"ほかのプログラムが使っています"},
    {EXDEV, u"別のディスクへは移せません"},
    {EINVAL, u"名前か場所が正しくありません"},
};

// The safe writes' own words (base/SafeFile.cpp).
struct KnownText {
    const char *text;
    const char16_t *reason;
};

constexpr KnownText kSafeWrites[] = {
    {"not a regular file", u"その名前にあるのはファイルではありません"},
    {"no free name for a temporary file", u"一時ファイルの名前が空いていません"},
};

QString withSystemWords(const QString &reason, const QString &words)
{
    if (words.isEmpty())
        return reason;
    return reason + QStringLiteral("（") + words + QStringLiteral("）");
}

} // namespace

QString systemErrorReason(int errnoCode)
{
    const QString words = qt_error_string(errnoCode);
    for (const KnownCode &k : kKnown)
        if (k.code == errnoCode)
            return withSystemWords(QString::fromUtf16(k.reason), words);
    return withSystemWords(QStringLiteral("書き込みに失敗しました"), words);
}

QString systemErrorReason(const QString &systemText)
{
    const QString text = systemText.trimmed();
    for (const KnownText &k : kSafeWrites)
        if (text.startsWith(QLatin1String(k.text)))
            return withSystemWords(QString::fromUtf16(k.reason), text);
    if (!text.isEmpty())
        for (const KnownCode &k : kKnown)
            if (text.startsWith(qt_error_string(k.code)))
                return withSystemWords(QString::fromUtf16(k.reason), text);
    return withSystemWords(QStringLiteral("書き込みに失敗しました"), text);
}

QString cannotWriteText(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 に書き込めません：%2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace mirtos
