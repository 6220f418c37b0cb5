export default function TextCaseConverter() {
  return <div className="p-6 text-sm text-slate-500">TextCaseConverter</div>;
}
