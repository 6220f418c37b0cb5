import { useEffect, useRef, type ReactElement, type ReactNode, type RefObject } from 'react';
import { Mail, MessageSquare, ShieldCheck, X } from './icons';
import { SUPPORT_EMAIL, WEBSITE_ADDRESS } from './settings';

interface DialogProps {
  onClose: () => void;
}

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

// A modal panel keeps the keyboard while it is open: the focus goes into it when it opens, Tab and
// Shift+Tab cycle among its own controls, a focus that lands behind the dark layer is taken back, and
// when the panel closes the focus returns to what had it before (the button that opened the panel).
function useModalFocus(panel: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const element = panel.current;
    if (!element) return undefined;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    element.focus();
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Tab') return;
      const controls = [...element.querySelectorAll<HTMLElement>(FOCUSABLE)];
      const active = document.activeElement;
      const outside = active === element || !element.contains(active);
      const target = event.shiftKey
        ? outside || active === controls[0]
          ? controls.at(-1)
          : undefined
        : outside || active === controls.at(-1)
          ? controls[0]
          : undefined;
      if (target) {
        event.preventDefault();
        target.focus();
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!element.contains(event.target as Node)) element.focus();
    };
    document.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      document.removeEventListener('focusin', onFocusIn);
      if (opener?.isConnected) opener.focus();
    };
  }, [panel]);
}

// The dark layer and the panel both dialogs share. Only the corner button and the panel's own button
// close a dialog: a click on the layer and the Escape key do nothing.
function DialogFrame({
  title,
  icon,
  iconCircleClassName,
  panelClassName,
  onClose,
  children,
}: DialogProps & {
  title: string;
  icon: ReactNode;
  iconCircleClassName: string;
  panelClassName: string;
  children: ReactNode;
}): ReactElement {
  const panel = useRef<HTMLDivElement>(null);
  useModalFocus(panel);
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm">
      <div ref={panel} tabIndex={-1} role="dialog" aria-modal="true" aria-label={title} className={panelClassName}>
        <button
          type="button"
          onClick={onClose}
          aria-label="关闭对话框"
          className="absolute right-4 top-4 text-slate-400 transition-colors hover:text-slate-600"
        >
          <X size={20} />
        </button>
        <div className="mb-4 text-center">
          <div className={iconCircleClassName}>{icon}</div>
          <h3 className="text-lg font-bold text-slate-800">{title}</h3>
        </div>
        {children}
      </div>
    </div>
  );
}

/** The privacy promise, opened from the sidebar's footer. */
export function PrivacyDialog({ onClose }: DialogProps): ReactElement {
  return (
    <DialogFrame
      title="隐私保护承诺"
      icon={<ShieldCheck size={24} className="text-blue-600" />}
      iconCircleClassName="mx-auto mb-3 flex h-12 w-12 items-center justify-center rounded-full bg-blue-50"
      onClose={onClose}
      panelClassName="relative w-full max-w-md rounded-2xl bg-white p-6 shadow-2xl outline-none"
    >
      <div className="space-y-4 rounded-xl border border-slate-100 bg-slate-50 p-4 text-left text-sm leading-relaxed text-slate-600">
        <p>
          <strong className="text-slate-800">1. 本地处理：</strong>
          Tollen的所有文件处理功能（包括图片处理、视频转换、PDF操作等）均采用 WebAssembly 或 JavaScript 技术在您的
          <strong className="text-blue-600">本地浏览器</strong>中运行。
        </p>
        <p>
          <strong className="text-slate-800">2. 不上传服务器：</strong>
          我们郑重承诺，您的任何文件（图片、视频、文档）<strong className="text-rose-600">绝不会上传</strong>
          至我们的服务器或任何第三方云端。
        </p>
        <p>
          <strong className="text-slate-800">3. 安全无忧：</strong>
          处理过程完全离线（加载资源后），您可以断网使用，数据安全完全由您掌控。
        </p>
      </div>
      <button
        type="button"
        onClick={onClose}
        className="mt-6 w-full rounded-xl bg-blue-600 py-3 font-medium text-white transition-colors hover:bg-blue-700"
      >
        我已知晓，放心使用
      </button>
    </DialogFrame>
  );
}

function ContactRow({ icon, caption, value }: { icon: ReactNode; caption: string; value: string }): ReactElement {
  return (
    <div className="flex items-center gap-3 rounded-xl bg-slate-50 p-3">
      <div className="rounded-lg bg-white p-2 shadow-sm">{icon}</div>
      <div>
        <div className="text-xs text-slate-400">{caption}</div>
        <div className="break-all font-bold text-slate-700">{value}</div>
      </div>
    </div>
  );
}

/** The maker's contact details, opened from the sidebar's footer. The values are plain text, not links. */
export function ContactDialog({ onClose }: DialogProps): ReactElement {
  return (
    <DialogFrame
      title="联系我们"
      icon={<MessageSquare size={24} className="text-indigo-600" />}
      iconCircleClassName="mx-auto mb-3 flex h-12 w-12 items-center justify-center rounded-full bg-indigo-50"
      onClose={onClose}
      panelClassName="relative w-full max-w-sm rounded-2xl bg-white p-6 shadow-2xl outline-none"
    >
      <p className="mb-6 text-center text-sm text-slate-500">
        如果您在使用过程中遇到问题，或者有想要的小工具需求，欢迎随时联系我们。您的反馈是我们进步的动力！
      </p>
      <div className="space-y-3">
        <ContactRow icon={<Mail size={18} className="text-indigo-500" />} caption="联系邮箱" value={SUPPORT_EMAIL} />
        <ContactRow icon={<MessageSquare size={18} className="text-green-500" />} caption="官网" value={WEBSITE_ADDRESS} />
      </div>
      <button
        type="button"
        onClick={onClose}
        className="mt-6 w-full rounded-xl bg-slate-800 py-3 font-medium text-white transition-colors hover:bg-slate-900"
      >
        关闭
      </button>
    </DialogFrame>
  );
}
