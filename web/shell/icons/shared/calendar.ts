import { createIcon } from '../createIcon';
import node from 'lucide-node:calendar';

/** The "calendar" icon, in a module of its own so that only the tools that draw it load it. */
export const Calendar = createIcon('calendar', node);
