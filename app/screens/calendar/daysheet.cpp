/*
 * Runs the sheet for one calendar day and reports what was picked. Each plan row and the add
 * button finish the modal with a number, which is translated into a DaySheetChoice once run()
 * completes. A sheet that closes without an answer gives std::nullopt, which differs from a choice
 * without an activity: that one asks for a new plan.
 */
#include "app/screens/calendar/daysheet.h"

#include "app/core/dates.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    // Mouse events pass through the label to the widget beneath, so a press on a row's text
    // reaches the PlanRow button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// One plan of the day, pressed as a whole: event icon, title and place.
class PlanRow final : public QAbstractButton
{
public:
    PlanRow(const QString &title, const QString &subtitle, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("planRow"));
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets the row be reached by Tab as well as by clicking, and paintEvent()
        // outlines it while focused.
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() depends on that
        // for its hover fill.
        setAttribute(Qt::WA_Hover);
        // The title is drawn by a child label and the button has no text of its own, so assistive
        // technology needs the name set here.
        setAccessibleName(title);

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(14);
        auto *glyph = new QLabel;
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        glyph->setFixedSize(24, 24);
        // The pixmap is requested for the screen's pixel ratio so that the icon stays sharp on
        // high-density displays.
        glyph->setPixmap(ui::iconPixmap(QStringLiteral("event"), 24, QColor::fromRgba(theme::ink), glyph->devicePixelRatioF()));
        row->addWidget(glyph, 0, Qt::AlignVCenter);

        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *titleLabel = plainLabel(title, QStringLiteral("planTitle"));
        titleLabel->setWordWrap(true);
        column->addWidget(titleLabel);
        auto *subtitleLabel = plainLabel(subtitle, QStringLiteral("planPlace"));
        subtitleLabel->setWordWrap(true);
        subtitleLabel->setProperty("role", QStringLiteral("secondary"));
        // A hidden label takes no room in the layout, so a plan without a place is just its title.
        subtitleLabel->setVisible(!subtitle.isEmpty());
        column->addWidget(subtitleLabel);
        row->addLayout(column, 1);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill(Qt::transparent);
        // Pressed is tested before hover because the pointer is normally over the row during a
        // press, and the stronger fill should win.
        if (isDown())
            fill = QColor(45, 42, 38, 28);
        else if (underMouse())
            fill = QColor(45, 42, 38, 15);
        p.setPen(hasFocus() ? QPen(QColor::fromRgba(theme::primary), 1) : QPen(Qt::NoPen));
        p.setBrush(fill);
        // The half-pixel inset centres the 1-pixel focus outline on whole pixels and keeps it from
        // being clipped at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

} // namespace

// The arguments are taken by value and so live in the coroutine's frame. The size check after the
// await therefore uses the same list the rows were made from.
QCoro::Task<std::optional<DaySheetChoice>> showDaySheet(QWidget *context, QDate day, std::optional<TripLocation> stop,
                                                        std::vector<Json> activities)
{
    // Choices travel through the modal as numbers: an activity's index, or -1 for a new plan.
    constexpr int kAddPlan = -1;

    auto *modal = new ui::Modal(context, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("daySheet"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *date = plainLabel(fmtDate(day), QStringLiteral("daySheetDate"));
    date->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    column->addWidget(date);

    if (stop) {
        auto *staying = plainLabel(QStringLiteral("Staying in: ") + stop->name(), QStringLiteral("stayingIn"));
        staying->setProperty("role", QStringLiteral("secondary"));
        staying->setWordWrap(true);
        column->addWidget(staying);
    }

    for (std::size_t i = 0; i < activities.size(); ++i) {
        const Json &activity = activities[i];
        // An unnamed activity is titled "Plan", and one without a place gets an empty subtitle,
        // which PlanRow hides.
        auto *row = new PlanRow(pickStr(activity, {"name"}).value_or(QStringLiteral("Plan")),
                                pickStr(activity, {"place"}).value_or(QString()));
        // Each handler captures its own copy of the index, because the loop variable is gone by
        // the time a row is clicked.
        const int index = int(i);
        QObject::connect(row, &QAbstractButton::clicked, modal, [modal, index] { modal->finish(index); });
        column->addWidget(row);
    }
    if (activities.empty()) {
        auto *nothing = plainLabel(QStringLiteral("Nothing planned this day yet."), QStringLiteral("nothingPlanned"));
        nothing->setWordWrap(true);
        column->addWidget(nothing);
    }

    column->addSpacing(8);
    auto *add = ui::filledButton(QStringLiteral("Add a plan for this day"));
    add->setObjectName(QStringLiteral("addPlanButton"));
    add->setIcon(ui::icon(QStringLiteral("add"), Qt::white));
    // Stops the button from becoming a dialog's default, which Enter could trigger while focus is
    // elsewhere.
    add->setAutoDefault(false);
    QObject::connect(add, &QPushButton::clicked, modal, [modal] { modal->finish(kAddPlan); });
    column->addWidget(add);
    column->addStretch(1);
    modal->setContent(content);
    const auto answer = co_await modal->run();
    if (!answer)
        co_return std::nullopt;
    const int choice = answer->toInt();
    // Must come before the range check, which would reject -1 as a dismissal.
    if (choice == kAddPlan)
        co_return DaySheetChoice{};
    // The sign is tested before the cast, since a negative number would turn into a huge unsigned
    // one. With three activities 0 to 2 pass and 3 gives nothing, so callers can subscript their
    // list directly.
    if (choice < 0 || std::size_t(choice) >= activities.size())
        co_return std::nullopt;
    co_return DaySheetChoice{std::size_t(choice)};
}
