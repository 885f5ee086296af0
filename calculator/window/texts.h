// Every text the user sees, exactly as written, in one place.
#ifndef TESSEL_WINDOW_TEXTS_H
#define TESSEL_WINDOW_TEXTS_H

#include <QString>

namespace texts {

// kProductName and two texts in spoken_texts.h repeat this word, so a rename has to reach all
// four.
inline const QString kMainCaption = QStringLiteral("Vantor");

// These three take the number's place in the result box, one for each status that
// EvaluateExpressionRequest turns into words, and AnnounceResult has them read out.
inline const QString kDivZero = QStringLiteral("除数不能为零，请检查。");
inline const QString kParenMismatch = QStringLiteral("左右括号数目不匹配，请检查。");
inline const QString kOperandMismatch = QStringLiteral("运算符操作数不匹配，请检查。");

inline const QString kErrorTitle = QStringLiteral("ERROR");
// ShowRunTimeError puts this and the number on the first line, kErrorDescriptionPrefix and the
// description on the second. Nothing is inserted after a prefix, so its own ending separates it
// from what follows.
inline const QString kErrorNumberPrefix = QStringLiteral("错误代号：");
inline const QString kErrorDescriptionPrefix = QStringLiteral("除数不能为0 或者 ");

// Agrees with the point key's row in kKeys, which writes nothing; if that key ever writes a
// character, this tip becomes false.
inline const QString kPointTip = QStringLiteral("此版本屏蔽了小数点的输入");
// Each tip of this pair describes what the next click will do, so the unchecked one speaks of
// shrinking.
inline const QString kCompactTipUnchecked = QStringLiteral("选中时，缩小窗口。支持键盘方式输入。");
inline const QString kCompactTipChecked =
    QStringLiteral("取消选中时，还原窗口原始大小。支持鼠标或者键盘方式输入。");

inline const QString kLabelOperand = QStringLiteral("当前操作数值");
inline const QString kLabelResult = QStringLiteral("结果");
inline const QString kFrameKeypad = QStringLiteral("操作区域");
inline const QString kLabelCompactOperand = QStringLiteral("当前操作");

inline const QString kMenuEdit = QStringLiteral("编辑");
inline const QString kCopyExpression = QStringLiteral("复制表达式");
inline const QString kCopyResult = QStringLiteral("复制结果");
// Qt reads "&C" as a mnemonic: the C is the access key and the "&" itself is not drawn.
inline const QString kClearAll = QStringLiteral("清除所有(&C)");
inline const QString kMenuOptions = QStringLiteral("选项");
inline const QString kProgramSettings = QStringLiteral("程序设置");
inline const QString kMenuHelp = QStringLiteral("帮助");
inline const QString kHelpFile = QStringLiteral("帮助文件");
inline const QString kAbout = QStringLiteral("关于...");
inline const QString kWebPages = QStringLiteral("访问相关WEB网页");
inline const QString kWebPage1 = QStringLiteral("作者Delmi的网站");
inline const QString kWebPage2 = QStringLiteral("作者Orvan的QQ空间");

// A font family name, not wording: translating it could make Qt fall back to another font.
inline const QString kLabelFont = QStringLiteral("宋体");

inline const QString kInstanceTitle = QStringLiteral("请选择");
inline const QString kInstanceQuestion =
    QStringLiteral("你目前已经运行一个或者多个程序的实例。\r\n是否再创建新的程序实例。");

inline const QString kSettingCaption = QStringLiteral("程序选项");
inline const QString kFrameWindowMode = QStringLiteral("窗体模式");
inline const QString kOptionDefaultSize = QStringLiteral("使用默认大小窗体。");
inline const QString kOptionCompact = QStringLiteral("使用缩小窗体模式，以节省屏幕空间。");
inline const QString kFrameTransparency = QStringLiteral("透明度设置");
inline const QString kCheckTransparency = QStringLiteral("是否启用自定义的窗体透明度。");
inline const QString kLevelMinimum = QStringLiteral("0 %");
inline const QString kLevelMaximum = QStringLiteral("80 %");
inline const QString kCurrentLevel = QStringLiteral("当前值： ");
inline const QString kOk = QStringLiteral("确定");
inline const QString kCancel = QStringLiteral("取消");
// Said when OK could not store the settings, followed by the reason.
inline const QString kStoreFailed = QStringLiteral("无法保存设置。");

inline const QString kProductName = QStringLiteral("Vantor");
inline const QString kVersionPrefix = QStringLiteral("版本");
inline const QString kAuthors = QStringLiteral("作者： Orvan + Delmi");
inline const QString kWeb = QStringLiteral("web:");

}  // namespace texts

#endif
