// Headers nearly every unit includes; precompiled once per target.
#pragma once
#ifdef __cplusplus
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <QList>
#include <QDebug>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>
#endif
