// The yardstick for Tessel's start and memory: a plain Qt Widgets window of the same size with a
// menu bar, two text boxes and twenty buttons, with Latin captions only and nothing else.
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.menuBar()->addMenu(QStringLiteral("Edit"))->addAction(QStringLiteral("Copy"));
    window.menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About"));
    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    for (int i = 0; i < 2; ++i) (new QLineEdit(client))->setGeometry(16, 8 + i * 40, 170, 33);
    for (int i = 0; i < 20; ++i) {
        auto* button = new QPushButton(QString::number(i), client);
        button->setGeometry(240 + (i % 4) * 40, 24 + (i / 4) * 40, 33, 33);
    }
    window.setFixedSize(436, window.menuBar()->sizeHint().height() + 303);
    window.show();
    return QApplication::exec();
}
