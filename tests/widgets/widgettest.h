#pragma once

// What the widget tests share: a window with a page to put a widget on (so snack bars have a
// place to show), and the snack-bar texts shown so far.

#include "app/theme.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page.h"
#include "platform/ui/snackbarhost.h"

#include <QApplication>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace widgettest {

// A navigator whose home page holds the widget under test and records every snack bar.
class Window
{
public:
    Window()
        : m_nav(std::make_unique<ui::Navigator>())
    {
        m_nav->resize(480, 720);
        auto *page = new ui::Page;
        page->setTitle(QStringLiteral("Entry"));
        m_body = new QWidget;
        m_column = new QVBoxLayout(m_body);
        m_column->addStretch();
        page->setBody(m_body);
        m_nav->setHome(page);
        QObject::connect(m_nav->snackBars(), &ui::SnackBarHost::messageShown,
                         [this](const QString &text) { m_messages.append(text); });
        QObject::connect(m_nav->snackBars(), &ui::SnackBarHost::messageShown, m_nav->snackBars(),
                         &ui::SnackBarHost::dismissCurrent, Qt::QueuedConnection);
        m_nav->show();
    }

    template<typename W>
    W *add(W *widget)
    {
        m_column->insertWidget(m_column->count() - 1, widget);
        return widget;
    }

    ui::Navigator *navigator() const { return m_nav.get(); }
    QStringList messages() const { return m_messages; }

private:
    std::unique_ptr<ui::Navigator> m_nav;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
    QStringList m_messages;
};

} // namespace widgettest
