// frmSplash: the about window, translucent and on top, closed by a click or a typed character.
// (The name is the form's; it is no start-up splash.) Each label says where it stands.
#ifndef TESSEL_SHELL_FRM_SPLASH_H
#define TESSEL_SHELL_FRM_SPLASH_H

#include <QDialog>

class QLabel;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent);

    QLabel* Image1 = nullptr;                    // the program's picture, top left
    QLabel* Label1 = nullptr;                    // "web:" in dark red, lower left
    QLabel* Label2 = nullptr;                    // the product name, large, top right
    QLabel* Label3 = nullptr;                    // the version line under it
    QLabel* Label4 = nullptr;                    // the authors under that

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Click();
    void Form_KeyPress(int keyAscii);
    void Form_QueryUnload();

    QPixmap background_;
    bool pressed_ = false;
};

// Shows the about window modally; returns when it has closed.
void ShowSplashForm();

#endif
