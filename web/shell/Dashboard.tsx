import type { ReactElement } from 'react';
import { groupTools, type ToolDefinition } from './catalogue';
import { useFoldList } from './foldState';
import { DASHBOARD_FOLDS_KEY } from './storageKeys';
import { ChevronDown } from './icons';

/** The overview page: per group a grid of cards; groups fold, and the fold list is stored. */
export function Dashboard({
  tools,
  onSelectTool,
}: {
  tools: readonly ToolDefinition[];
  onSelectTool: (toolId: string) => void;
}): ReactElement {
  const [folded, toggleFold] = useFoldList(DASHBOARD_FOLDS_KEY);

  return (
    <div className="mx-auto max-w-7xl p-4 md:p-6">
      <p className="mb-6 text-sm text-slate-500 md:text-base">您的全能工具箱，请选择下方工具开始使用。</p>
      <div className="space-y-4 md:space-y-8">
        {groupTools(tools).map(({ category, tools: groupEntries }) => {
          const open = !folded.includes(category);
          return (
            <section key={category} className="rounded-2xl bg-white p-4 shadow-sm md:rounded-none md:bg-transparent md:p-0 md:shadow-none">
              <button
                type="button"
                onClick={() => toggleFold(category)}
                className="flex w-full items-center gap-2 text-left md:w-auto"
              >
                <span className="h-5 w-1 rounded-full bg-blue-500"></span>
                <h2 className="flex-1 font-semibold text-slate-800 md:flex-none md:text-lg">{category}</h2>
                <ChevronDown size={20} className={`text-slate-400 transition-transform duration-300 md:hidden ${open ? 'rotate-0' : '-rotate-90'}`} />
                <ChevronDown size={18} className={`hidden text-slate-400 transition-transform duration-300 md:block ${open ? 'rotate-0' : '-rotate-90'}`} />
              </button>
              <div
                inert={!open}
                className={`grid transition-all duration-300 ease-in-out ${open ? 'grid-rows-[1fr] opacity-100' : 'grid-rows-[0fr] opacity-0'}`}
              >
                <div className="overflow-hidden">
                  <div className="grid grid-cols-2 gap-3 pt-4 md:gap-4 lg:grid-cols-3 xl:grid-cols-4">
                    {groupEntries.map((tool) => {
                      const Icon = tool.icon;
                      return (
                        <button
                          key={tool.id}
                          type="button"
                          onClick={() => onSelectTool(tool.id)}
                          className="flex h-full flex-col items-start rounded-xl border border-slate-100 bg-white p-3 text-left transition-all duration-200 hover:border-blue-200 hover:shadow-md md:p-5"
                        >
                          <span className="mb-3 flex h-10 w-10 items-center justify-center rounded-lg bg-slate-50 md:h-12 md:w-12">
                            <Icon size={20} className={`md:hidden ${tool.color}`} />
                            <Icon size={24} className={`hidden md:block ${tool.color}`} />
                          </span>
                          <span className="mb-1 text-[15px] font-semibold text-slate-800 md:text-base">{tool.name}</span>
                          <span className="line-clamp-2 text-balance text-[13px] text-slate-500 md:text-sm">{tool.description}</span>
                        </button>
                      );
                    })}
                  </div>
                </div>
              </div>
            </section>
          );
        })}
      </div>
    </div>
  );
}
