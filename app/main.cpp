#include "engine/appentry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// The UI library's entry point; see engine/appentry.h for the contract.
extern "C" Q_DECL_EXPORT QWidget *roamwell_app_main(const engine::AppContext *context)
{
    if (!context || context->abiVersion != engine::kAppAbiVersion)
        return nullptr;

    // Placeholder root until the app's own start-up screen takes over.
    auto *root = new QWidget();
    root->setObjectName(QStringLiteral("appRoot"));
    auto *layout = new QVBoxLayout(root);
    auto *title = new QLabel(QStringLiteral("Roamwell"), root);
    title->setObjectName(QStringLiteral("appRootTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(28);
    title->setFont(font);
    layout->addWidget(title);
    return root;
}
