#pragma once

#include "app/core/json.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

class TripContext;

// The trip's members other than the signed-in user, as records, in member-list order.
std::vector<Json> otherMembersOf(const TripContext &ctx);
QString memberLabel(const Json &member);

// One checkbox row per member; ticking adds the member's user id to the set, unticking removes it.
class ViewersChecklist final : public QWidget
{
public:
    ViewersChecklist(std::vector<Json> members, QList<qint64> *viewers, QWidget *parent = nullptr);
};
