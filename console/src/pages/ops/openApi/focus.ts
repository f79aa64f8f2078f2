import { pageFocus } from '../../../frame/format/pageFocus';

export const openApiFocus = pageFocus([
  { title: '外部系统访问', status: '可用', tone: 'good', description: '查看密钥、可用权限、过期时间和停用操作。' },
  { title: '系统通知地址', status: '已启用', description: '确认外部系统接收哪些事件通知。' },
  { title: '投递记录', status: '可查看', tone: 'warning', description: '查看通知是否成功发送到外部系统。' },
]);
