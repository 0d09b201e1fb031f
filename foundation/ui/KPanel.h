#pragma once
// A panel that paints its background as a two-colour gradient and its outer bevel as nested
// frames fading from one colour to another.
#include "TPanel.h"

enum TPanelGradientDirection { pgdDown, pgdRight, pgdUp, pgdLeft };

class TKPanel : public TPanel {
    Q_OBJECT
public:
    explicit TKPanel(QWidget* AOwner = nullptr);

    int ColorBevelInner() const { return fColBrdIn; }
    void SetColorBevelInner(int Value);
    int ColorBevelOuter() const { return fColBrdOut; }
    void SetColorBevelOuter(int Value);
    bool GradientBackground() const { return fGradBack; }
    void SetGradientBackground(bool Value);
    int GradientColor() const { return fColGrad; }
    void SetGradientColor(int Value);
    TPanelGradientDirection GradientDirection() const { return fGradDir; }
    void SetGradientDirection(TPanelGradientDirection Value);

    // The area inside border and outer bevel.
    QRect ClientArea() const { return ClientRectAdjusted(); }

    // The unit's own colour blend (each byte rounded half to even).
    static int BlendColors(int C1, int C2, double Ratio);

protected:
    void AdjustClientRect(QRect& Rect) const override;
    void Paint(QPainter& Canvas) override;

private:
    int fColBrdOut;
    int fColBrdIn;
    int fColGrad;
    bool fGradBack = false;
    TPanelGradientDirection fGradDir = pgdDown;
};
