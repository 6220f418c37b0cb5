export default function WordCount() {
  return <div className="p-6 text-sm text-slate-500">WordCount</div>;
}
