/* libTrovBtn.so: the control library, an in-process COM server for the two
 * controls TrovLabel and TrovProgressBar, callable from C and C++ through
 * their interface tables.
 *
 * Each control answers IUnknown, IDispatch and its dual interface (below),
 * IPersistStreamInit (and IPersist), ISpecifyPropertyPages,
 * IProvideClassInfo2 and ITrovWidget, the interface that hands its host the
 * control's QWidget; the label answers IConnectionPointContainer as well.
 * Every other interface gives E_NOINTERFACE, and the class factories refuse
 * aggregation (CLASS_E_NOAGGREGATION). The host shows and hides the widget
 * where an OLE container would use the show and hide verbs.
 *
 * Properties travel through IPersistStreamInit in this layout, little
 * endian: version 0x00000300, extent width and height in HIMETRIC (4 bytes
 * each), then per property of the control's list its VARTYPE (2 bytes) and
 * value: 1, 2, 4 or 8 bytes for numbers; a string as a 4-byte byte count
 * that includes the 2-byte terminator (0 for a null string) and that many
 * bytes of UTF-16; an object as its 16-byte class id and its own stream, or
 * 16 zero bytes for none. */
#ifndef SORTAVO_TROVBTN_H
#define SORTAVO_TROVBTN_H

#include "platform/com/com_abi.h"

#ifdef __cplusplus
#define SORTAVO_TROVBTN_GUID(name, a, b, c, d0, d1, d2, d3, d4, d5, d6, d7) \
  inline constexpr GUID name = {a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}};
#else
#define SORTAVO_TROVBTN_GUID(name, a, b, c, d0, d1, d2, d3, d4, d5, d6, d7) \
  static const GUID name __attribute__((unused)) = {a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}};
#endif

#ifdef __cplusplus
namespace com {
#endif

SORTAVO_TROVBTN_GUID(LIBID_TROVBTNLib, 0x1FCB14E1, 0x8D84, 0x11D5, 0x82, 0xAE, 0x00, 0x00, 0xC5,
                     0x5D, 0xAE, 0xF8)
SORTAVO_TROVBTN_GUID(CLSID_TrovLabel, 0x1FCB14F0, 0x8D84, 0x11D5, 0x82, 0xAE, 0x00, 0x00, 0xC5,
                     0x5D, 0xAE, 0xF8)
SORTAVO_TROVBTN_GUID(CLSID_TrovProgressBar, 0x81DB2EC2, 0x9646, 0x11D5, 0x82, 0xAE, 0x00, 0x00,
                     0xC5, 0x5D, 0xAE, 0xF8)
SORTAVO_TROVBTN_GUID(DIID__ITrovLabelEvents, 0x1FCB14F1, 0x8D84, 0x11D5, 0x82, 0xAE, 0x00, 0x00,
                     0xC5, 0x5D, 0xAE, 0xF8)
SORTAVO_TROVBTN_GUID(IID_ITrovProgressBar, 0x9F61C581, 0x96F0, 0x11D5, 0x82, 0xAE, 0x00, 0x00, 0xC5,
                     0x5D, 0xAE, 0xF8)
SORTAVO_TROVBTN_GUID(IID_ITrovLabel, 0x1FCB14EF, 0x8D84, 0x11D5, 0x82, 0xAE, 0x00, 0x00, 0xC5, 0x5D,
                     0xAE, 0xF8)
/* Ours: the control's widget for its host. */
SORTAVO_TROVBTN_GUID(IID_ITrovWidget, 0x6B1E0C3A, 0x5F2D, 0x4C8E, 0x9A, 0x47, 0x2D, 0x3B, 0x8E,
                     0x61, 0xF0, 0xA1)

/* Member ids. */
enum {
  DISPID_TrovProgressBar_Min = 1,
  DISPID_TrovProgressBar_Value = 2,
  DISPID_TrovProgressBar_Max = 3,
  DISPID_TrovProgressBar_Color = 4,
  DISPID_TrovProgressBar_StepWidth = 5,
  DISPID_TrovProgressBar_StepSpacing = 6,
  DISPID_TrovLabel_BackColor = -501,
  DISPID_TrovLabel_BorderStyle = -504,
  DISPID_TrovLabel_DrawStyle = -508,
  DISPID_TrovLabel_Font = -512,
  DISPID_TrovLabel_ForeColor = -513,
  DISPID_TrovLabel_TabStop = -516,
  DISPID_TrovLabel_Caption = -518,
  DISPID_TrovLabel_ActiveColor = 1,
  DISPID_TrovLabel_RefreshRate = 2,
  DISPID_TrovLabel_Static = 3,
  DISPID_TrovLabel_FocusColor = 4,
  DISPID_TrovLabel_EnterActivates = 5,
  DISPID_TrovLabel__OnTimer = 0x60020019,
  DISPID_TrovLabel_OnMouseMove = 1,
  DISPID_TrovLabel_OnClick = 2
};

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ITrovProgressBar ITrovProgressBar;
typedef struct ITrovProgressBarVtbl {
  HRESULT (*QueryInterface)(ITrovProgressBar* self, const IID* riid, void** object);
  ULONG (*AddRef)(ITrovProgressBar* self);
  ULONG (*Release)(ITrovProgressBar* self);
  SORTAVO_IDISPATCH_SLOTS(ITrovProgressBar)
  HRESULT (*get_Min)(ITrovProgressBar* self, int32_t* pVal);
  HRESULT (*put_Min)(ITrovProgressBar* self, int32_t value);
  HRESULT (*get_Value)(ITrovProgressBar* self, int32_t* pVal);
  HRESULT (*put_Value)(ITrovProgressBar* self, int32_t value);
  HRESULT (*get_Max)(ITrovProgressBar* self, int32_t* pVal);
  HRESULT (*put_Max)(ITrovProgressBar* self, int32_t value);
  HRESULT (*get_Color)(ITrovProgressBar* self, uint32_t* pVal);
  HRESULT (*put_Color)(ITrovProgressBar* self, uint32_t value);
  HRESULT (*get_StepWidth)(ITrovProgressBar* self, int32_t* pVal);
  HRESULT (*put_StepWidth)(ITrovProgressBar* self, int32_t value);
  HRESULT (*get_StepSpacing)(ITrovProgressBar* self, int32_t* pVal);
  HRESULT (*put_StepSpacing)(ITrovProgressBar* self, int32_t value);
} ITrovProgressBarVtbl;
struct ITrovProgressBar {
  const ITrovProgressBarVtbl* lpVtbl;
};

typedef struct ITrovLabel ITrovLabel;
typedef struct ITrovLabelVtbl {
  HRESULT (*QueryInterface)(ITrovLabel* self, const IID* riid, void** object);
  ULONG (*AddRef)(ITrovLabel* self);
  ULONG (*Release)(ITrovLabel* self);
  SORTAVO_IDISPATCH_SLOTS(ITrovLabel)
  HRESULT (*put_BackColor)(ITrovLabel* self, uint32_t clr);
  HRESULT (*get_BackColor)(ITrovLabel* self, uint32_t* pclr);
  HRESULT (*put_BorderStyle)(ITrovLabel* self, int32_t style);
  HRESULT (*get_BorderStyle)(ITrovLabel* self, int32_t* pstyle);
  HRESULT (*put_DrawStyle)(ITrovLabel* self, int32_t style);
  HRESULT (*get_DrawStyle)(ITrovLabel* self, int32_t* pstyle);
  HRESULT (*put_ForeColor)(ITrovLabel* self, uint32_t clr);
  HRESULT (*get_ForeColor)(ITrovLabel* self, uint32_t* pclr);
  HRESULT (*putref_Font)(ITrovLabel* self, IDispatch* font);
  HRESULT (*put_Font)(ITrovLabel* self, IDispatch* font);
  HRESULT (*get_Font)(ITrovLabel* self, IDispatch** ppFont);
  HRESULT (*put_TabStop)(ITrovLabel* self, VARIANT_BOOL tabStop);
  HRESULT (*get_TabStop)(ITrovLabel* self, VARIANT_BOOL* pbool);
  HRESULT (*put_Caption)(ITrovLabel* self, BSTR caption);
  HRESULT (*get_Caption)(ITrovLabel* self, BSTR* pstrCaption);
  HRESULT (*get_ActiveColor)(ITrovLabel* self, uint32_t* pVal);
  HRESULT (*put_ActiveColor)(ITrovLabel* self, uint32_t value);
  HRESULT (*get_RefreshRate)(ITrovLabel* self, int16_t* pVal);
  HRESULT (*put_RefreshRate)(ITrovLabel* self, int16_t value);
  HRESULT (*get_Static)(ITrovLabel* self, int32_t* pVal);
  HRESULT (*put_Static)(ITrovLabel* self, int32_t value);
  HRESULT (*get_FocusColor)(ITrovLabel* self, uint32_t* pVal);
  HRESULT (*put_FocusColor)(ITrovLabel* self, uint32_t value);
  HRESULT (*get_EnterActivates)(ITrovLabel* self, int32_t* pVal);
  HRESULT (*put_EnterActivates)(ITrovLabel* self, int32_t value);
  HRESULT (*_OnTimer)(ITrovLabel* self);
} ITrovLabelVtbl;
struct ITrovLabel {
  const ITrovLabelVtbl* lpVtbl;
};

/* The widget stays the control's: the host may parent, place, show and hide
 * it, but never deletes it; it goes with the control's last reference. */
typedef struct ITrovWidget ITrovWidget;
typedef struct ITrovWidgetVtbl {
  HRESULT (*QueryInterface)(ITrovWidget* self, const IID* riid, void** object);
  ULONG (*AddRef)(ITrovWidget* self);
  ULONG (*Release)(ITrovWidget* self);
  HRESULT (*GetWidget)(ITrovWidget* self, void** widget); /* a QWidget* */
} ITrovWidgetVtbl;
struct ITrovWidget {
  const ITrovWidgetVtbl* lpVtbl;
};

/* The library's exports. */
HRESULT DllGetClassObject(const CLSID* clsid, const IID* riid, void** object);
HRESULT DllCanUnloadNow(void);
HRESULT DllRegisterServer(void);
HRESULT DllUnregisterServer(void);

#ifdef __cplusplus
}
}
#endif

#endif
