/*
 * Implements the library's user callbacks as modal Qt boxes and file dialogs over the window,
 * builds the keyboard-shortcuts table, and carries console traffic both ways. Console output
 * leaves as the textArrived signal. Input goes through a line queue: a run opens it at its start,
 * the GUI hands lines in with giveLine, the run thread takes them with readLine, and closeInput
 * closes it.
 */
#include "OskviewDialogs.h"

#include <algorithm>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using Osk_Model::StringBase;

namespace Oskview {

namespace {

// Converts through std::string, so the library's text reaches Qt by way of str().
QString q(const StringBase& text) {
    return QString::fromStdString(text.str());
}

}  // namespace

QDialog* shortcutsDialog(QWidget* parent, const QString& lines) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("shortcuts"));
    dialog->setWindowTitle(QObject::tr("Keyboard shortcuts"));
    auto* table = new QTreeWidget(dialog);
    table->setHeaderLabels({QObject::tr("Key"), QObject::tr("Action")});
    table->setRootIsDecorated(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line with no tab gives -1 here; left(-1) then keeps the whole line as the key and the
        // action stays empty. "F1\tHelp" gives tab 2, key "F1", action "Help".
        const int tab = line.indexOf(QLatin1Char('\t'));
        new QTreeWidgetItem(table, {line.left(tab), tab < 0 ? QString() : line.mid(tab + 1)});
    }
    table->resizeColumnToContents(0);
    table->resizeColumnToContents(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    // The width is both columns plus 60 pixels for frame and scroll bar, never more than 900; the
    // height is fixed at 520.
    dialog->resize(std::min(table->columnWidth(0) + table->columnWidth(1) + 60, 900), 520);
    return dialog;
}

void Dialogs::showMessage(const StringBase& title, const StringBase& message) {
    QMessageBox::warning(m_parent, q(title), q(message));
}

bool Dialogs::askYesNo(const StringBase& title, const StringBase& message) {
    return QMessageBox::question(m_parent, q(title), q(message)) == QMessageBox::Yes;
}

int Dialogs::askChoice(const StringBase& title, const StringBase& message,
                       const Osk_Common::StringArray& choices) {
    // NoButton, so the only buttons are the added choices and Cancel.
    QMessageBox box(QMessageBox::Question, q(title), q(message), QMessageBox::NoButton, m_parent);
    std::vector<QAbstractButton*> buttons;
    for (int i = 0; i < choices.getSize(); ++i)
        buttons.push_back(box.addButton(q(choices[i]), QMessageBox::AcceptRole));
    box.addButton(QMessageBox::Cancel);
    box.exec();
    // The clicked button's position among the added ones is the choice's index. Cancel, or closing
    // the box, matches none of them.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    return choices.getSize();  // an index that names no choice: cancelled
}

StringBase Dialogs::askOpenFileName(const StringBase& title, const StringBase& pattern,
                                    const StringBase& description) {
    // The filter reads as "description (pattern)". A cancelled dialog gives an empty path, which
    // comes back as an empty string.
    const QString path = QFileDialog::getOpenFileName(m_parent, q(title), QString(),
                                                      q(description) + " (" + q(pattern) + ")");
    return StringBase(path.toStdString());
}

void Console::printText(const Kiv::String& text) {
    Q_EMIT textArrived(QString::fromStdString(text.str()));
}

// Each change in whether the interpreter is waiting for a line is passed on as askingChanged.
Console::Console()
    : m_lines(false, [this](bool asking) { Q_EMIT askingChanged(asking); }) {
}

// Runs on the run thread and gives whatever the queue hands out.
bool Console::readLine(Kiv::String& line) {
    return m_lines.readLine(line);
}

void Console::runStarted() {
    m_lines.open();
}

void Console::closeInput() {
    m_lines.close();
}

bool Console::giveLine(const std::string& line) {
    return m_lines.giveLine(line);
}

bool Console::isAsking() const {
    return m_lines.isAsking();
}

}  // namespace Oskview
