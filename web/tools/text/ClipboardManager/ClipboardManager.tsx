export default function ClipboardManager() {
  return <div className="p-6 text-sm text-slate-500">ClipboardManager</div>;
}
