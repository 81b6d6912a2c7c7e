#include "Prefectures.h"

#include <array>
#include <cmath>

namespace mirtos {

namespace {

struct Place {
    int prefecture;
    double latitude, longitude;
};

const std::array<const char16_t *, 47> kNames = {
    u"北海道", u"青森県", u"岩手県", u"宮城県",   u"秋田県", u"山形県",   u"福島県", u"茨城県", u"栃木県", u"群馬県",
    u"埼玉県", u"千葉県", u"東京都", u"神奈川県", u"新潟県", u"富山県",   u"石川県", u"福井県", u"山梨県", u"長野県",
    u"岐阜県", u"静岡県", u"愛知県", u"三重県",   u"滋賀県", u"京都府",   u"大阪府", u"兵庫県", u"奈良県", u"和歌山県",
    u"鳥取県", u"島根県", u"岡山県", u"広島県",   u"山口県", u"徳島県",   u"香川県", u"愛媛県", u"高知県", u"福岡県",
    u"佐賀県", u"長崎県", u"熊本県", u"大分県",   u"宮崎県", u"鹿児島県", u"沖縄県"};

// The prefectural offices (the Geospatial Information Authority's list),
// and more cities where a prefecture is wide, so that the nearest one is
// the prefecture's own.
constexpr std::array<Place, 59> kPlaces = {{
    {1, 43.0642, 141.3469},  {1, 41.7687, 140.7288},  {1, 43.7706, 142.3650},  {1, 42.9849, 144.3820},
    {1, 42.9236, 143.1966},  {1, 43.8030, 143.8908},  {1, 45.4156, 141.6730},  {1, 42.3152, 140.9738},
    {1, 42.6342, 141.6055},  {2, 40.8244, 140.7400},  {2, 40.5123, 141.4884},  {3, 39.7036, 141.1527},
    {3, 39.6414, 141.9571},  {4, 38.2689, 140.8721},  {5, 39.7186, 140.1024},  {6, 38.2404, 140.3633},
    {7, 37.7503, 140.4676},  {7, 37.0505, 140.8877},  {7, 37.4948, 139.9298},  {8, 36.3418, 140.4468},
    {9, 36.5657, 139.8836},  {10, 36.3912, 139.0608}, {11, 35.8570, 139.6489}, {12, 35.6051, 140.1233},
    {13, 35.6895, 139.6917}, {14, 35.4478, 139.6425}, {15, 37.9026, 139.0236}, {15, 37.1479, 138.2361},
    {16, 36.6953, 137.2113}, {17, 36.5947, 136.6256}, {18, 36.0652, 136.2216}, {19, 35.6642, 138.5684},
    {20, 36.6513, 138.1810}, {20, 35.5000, 137.8219}, {21, 35.3912, 136.7223}, {22, 34.9769, 138.3831},
    {23, 35.1802, 136.9066}, {24, 34.7303, 136.5086}, {25, 35.0045, 135.8686}, {26, 35.0214, 135.7556},
    {27, 34.6863, 135.5200}, {28, 34.6913, 135.1830}, {29, 34.6851, 135.8329}, {30, 34.2260, 135.1675},
    {31, 35.5039, 134.2377}, {32, 35.4723, 133.0505}, {33, 34.6618, 133.9344}, {34, 34.3966, 132.4596},
    {35, 34.1859, 131.4714}, {36, 34.0658, 134.5593}, {37, 34.3401, 134.0434}, {38, 33.8416, 132.7657},
    {39, 33.5597, 133.5311}, {40, 33.6064, 130.4181}, {41, 33.2494, 130.2988}, {42, 32.7448, 129.8737},
    {43, 32.7898, 130.7417}, {44, 33.2382, 131.6126}, {45, 31.9111, 131.4239},
}};
constexpr std::array<Place, 3> kSouth = {{{46, 31.5602, 130.5581}, {46, 28.3772, 129.4938}, {47, 26.2124, 127.6809}}};

int nearest(double latitude, double longitude)
{
    // Degrees of longitude shrink with the latitude.
    const double scale = std::cos(latitude * 3.14159265358979 / 180.0);
    double best = 1e9;
    int code = 0;
    const auto consider = [&](const Place &p) {
        const double dy = p.latitude - latitude, dx = (p.longitude - longitude) * scale;
        if (const double d = dx * dx + dy * dy; d < best) {
            best = d;
            code = p.prefecture;
        }
    };
    for (const Place &p : kPlaces)
        consider(p);
    for (const Place &p : kSouth)
        consider(p);
    return code;
}

} // namespace

int feedPrefecture(const std::vector<std::pair<double, double>> &points, QStringView address)
{
    std::array<int, 48> votes{};
    for (const auto &[latitude, longitude] : points)
        // Japan lies within these; a point outside is a mistake of the feed.
        if (latitude >= 20 && latitude <= 46 && longitude >= 122 && longitude <= 154)
            ++votes[static_cast<std::size_t>(nearest(latitude, longitude))];
    int best = 0;
    for (int code = 1; code <= 47; ++code)
        if (votes[static_cast<std::size_t>(code)] > votes[static_cast<std::size_t>(best)])
            best = code;
    if (best)
        return best;
    const QString trimmed = address.trimmed().toString();
    for (int code = 1; code <= 47; ++code)
        if (trimmed.startsWith(QString::fromUtf16(kNames[static_cast<std::size_t>(code - 1)])))
            return code;
    return 0;
}

QString prefectureName(int code)
{
    return code >= 1 && code <= 47 ? QString::fromUtf16(kNames[static_cast<std::size_t>(code - 1)]) : QString();
}

} // namespace mirtos
