/*
 * Small factories for guide pages: a named button wired to its action, and a row that packs
 * widgets to the left.
 */
#include "app/onboarding/PageButtons.hpp"

#include <QHBoxLayout>

namespace kestrava::app {

QPushButton* pageButton(const QString& text, const char* name, QWidget* parent,
                        std::function<void()> action) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // The button is the connection's context, so the action stops running once the button is
    // destroyed.
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    return button;
}

QWidget* buttonRow(QWidget* parent, const std::vector<QWidget*>& items) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* item : items) {
        item->setParent(row);
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }
    layout->addStretch();
    return row;
}

} // namespace kestrava::app
