#pragma once
// Which prefecture a feed lies in, for the readings of its stop names (a
// place name reads differently by region: 西原 イリバル in Okinawa).

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace mirtos {

// The prefecture (1-47, its JIS code) most of the points (latitude,
// longitude) are nearest to, by the prefectural offices and a few large
// cities of the wide prefectures; else the one `address` begins with; 0
// when neither tells.
int feedPrefecture(const std::vector<std::pair<double, double>> &points, QStringView address);
QString prefectureName(int code);

} // namespace mirtos
